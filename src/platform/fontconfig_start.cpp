#include "platform/fontconfig_start.h"

#include <fontconfig/fontconfig.h>

namespace {
bool namesACacheFolder(FcConfig* config)
{
    FcStrList* folders = FcConfigGetCacheDirs(config);
    if (!folders) return false;
    const bool any = FcStrListNext(folders) != nullptr;
    FcStrListDone(folders);
    return any;
}
} // namespace

void FontconfigStart::load()
{
    FcConfig* config = FcConfigCreate();
    // The default file (or FONTCONFIG_FILE) with everything it includes, as the library reads it.
    bool loaded = config && FcConfigParseAndLoad(config, nullptr, FcTrue) && namesACacheFolder(config) &&
                  FcConfigBuildFonts(config) && FcConfigSetCurrent(config);
    // The current configuration holds a reference of its own.
    if (config) FcConfigDestroy(config);
    if (!loaded) FcInit();
}
