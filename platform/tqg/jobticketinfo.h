// The ticket data interface through which the job-ticket generator pulls the job's texts and its
// ticket values key by key, and the ordered key/value map the callers keep them in.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>

namespace job_ticket_generator {

// Ticket key to ticket value, kept (and walked) in key order. Use insert/emplace, never
// operator[]: an insertion never replaces a key already present, so the first value wins. Keys
// are looked up as they come (a generator asks with plain wide texts), without a copy.
using JTIMap = std::map<std::wstring, std::wstring, std::less<>>;

// getValue and getExtraValue answers.
inline constexpr int kTicketValueFound = 0;
inline constexpr int kTicketValueMissing = 101; // no such key, or a null pointer
inline constexpr int kTicketValueTooLong = 102; // the value and its zero do not fit capacity

// The ticket data of one job as the generator sees it. Implementations answer the job texts as
// zero-terminated wide texts of their own that live as long as the object.
class JobTicketInfoIF {
public:
    JobTicketInfoIF() = default;
    JobTicketInfoIF(const JobTicketInfoIF&) = delete;
    JobTicketInfoIF& operator=(const JobTicketInfoIF&) = delete;

    // Empties the ticket map; answers 0.
    [[nodiscard]] virtual int clear() = 0;
    // The job's model name.
    virtual const wchar_t* getModelName() = 0;
    // The queue name.
    virtual const wchar_t* getPrinterName() = 0;
    // The driver version (the PPD's file version).
    virtual const wchar_t* getDriverVersion() = 0;
    // The temporary directory.
    virtual const wchar_t* getTempDirectory() = 0;
    // The host part of the job's content ids ("" in debug mode).
    virtual const wchar_t* getHostName() = 0;
    // The job title.
    virtual const wchar_t* getJobName() = 0;
    // The job's user.
    virtual const wchar_t* getUserName() = 0;
    // "mm" or "inch".
    virtual const wchar_t* getMeasurementUnit() = 0;
    // Copies the value of key and its terminating zero into value (capacity wide characters):
    // kTicketValueFound; kTicketValueMissing when the key is absent or a pointer is null;
    // kTicketValueTooLong, with nothing copied, when it does not fit.
    [[nodiscard]] virtual int getValue(const wchar_t* key, wchar_t* value,
                                       std::size_t capacity) = 0;
    // The same on the extra map.
    [[nodiscard]] virtual int getExtraValue(const wchar_t* key, wchar_t* value,
                                            std::size_t capacity) = 0;
    virtual ~JobTicketInfoIF() = default;
};

// The getValue contract on one map, for implementations of JobTicketInfoIF; answers as getValue.
int copyTicketValue(const JTIMap& map, const wchar_t* key, wchar_t* value, std::size_t capacity);

} // namespace job_ticket_generator
