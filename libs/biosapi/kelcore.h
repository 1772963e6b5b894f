// Texts for the BIOS's answer codes: the general status byte and the
// service-specific error code of a BIOS API call. Used in trace output, and
// exported with C linkage for callers that show a service's error code
// (declared for them in kelbapi.h).
#pragma once

#include <cstdint>

extern "C" {
// Never null; a static text.
const char* BapiGeneralStatus2Str(unsigned char status);

// The signature selects the service; an unknown signature gives "Unknown signature".
const char* BapiSpecificErrorCode2Str(unsigned int signature, unsigned short code);
}
