// The CUPS PPD handle types as the model's public headers name them, without the CUPS PPD header:
// code that opens, marks or reads a PPD includes <cups/ppd.h> itself.
#pragma once

extern "C" {
typedef struct ppd_file_s ppd_file_t;
typedef struct ppd_group_s ppd_group_t;
}
