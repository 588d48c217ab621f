// Import/export decoration of the tier0 stand-in's C exports.
#ifndef TIER0_API_H
#define TIER0_API_H

#include "platform.h"

#if defined(TIER0_BUILDING_LIBRARY)
#define TIER0_API extern "C" DLL_EXPORT_DECL
#else
#define TIER0_API extern "C" DLL_IMPORT_DECL
#endif

#endif // TIER0_API_H
