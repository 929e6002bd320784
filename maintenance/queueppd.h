// The PPD of the queue papercabinet was started for, fetched from the scheduler through the
// Printing Manager and opened with libcups.
#pragma once

#include <cups/ppd.h>
#include <string>

namespace qz {

// The queue's PPD opened (the caller closes it with ppdClose); nullptr, logged to the system
// log, when the queue name is unusable or the scheduler gives no readable PPD for it.
ppd_file_t* openQueuePPD(const std::string& queueName);

} // namespace qz
