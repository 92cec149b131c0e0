// The console's own load of the font configuration draws exactly as the font library's own start
// would: the same fonts, the same choices and fallbacks, the same rendering settings.
#include "platform/fontconfig_start.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// What the configuration makes of a request: the first fonts of its fallback order, and how the
// best one is rendered.
std::string outcome(FcConfig* config, const char* request)
{
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(request));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    std::string out;
    if (FcFontSet* sorted = FcFontSort(config, pattern, FcTrue, nullptr, &result)) {
        for (int i = 0; i < sorted->nfont && i < 6; ++i) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
                out += reinterpret_cast<const char*>(file) + std::string(" ");
        }
        FcFontSetDestroy(sorted);
    }
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
        for (const char* object : {FC_HINT_STYLE, FC_HINTING, FC_ANTIALIAS, FC_AUTOHINT, FC_RGBA, FC_LCD_FILTER,
                                   FC_EMBOLDEN, FC_EMBEDDED_BITMAP}) {
            FcValue value;
            if (FcPatternGet(match, object, 0, &value) != FcResultMatch) continue;
            out += std::string(object) + "=" +
                   std::to_string(value.type == FcTypeBool ? int(value.u.b) : value.type == FcTypeInteger ? value.u.i : -1) +
                   " ";
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return out;
}

} // namespace

TEST(FontconfigStart, TheConfigurationItLoadsDrawsAsTheLibrarysOwnStartWould)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FontconfigStart::load();
            FcConfig* ours = FcConfigGetCurrent();
            FcConfig* reference = FcInitLoadConfigAndFonts();
            int failures = 0;
            const auto check = [&](const std::string& what, const std::string& a, const std::string& b) {
                if (a == b) return;
                std::fprintf(stderr, "%s differs:\n  ours      %s\n  reference %s\n", what.c_str(), a.c_str(), b.c_str());
                ++failures;
            };
            const auto count = [](FcConfig* c) {
                FcFontSet* fonts = FcConfigGetFonts(c, FcSetSystem);
                return std::to_string(fonts ? fonts->nfont : -1);
            };
            check("the system fonts", count(ours), count(reference));
            for (const char* request : {"sans-serif", "serif", "monospace", "sans-serif:weight=bold:pixelsize=9",
                                        "sans-serif:lang=ar", "sans-serif:lang=ja", "emoji", "Helvetica",
                                        "DejaVu Sans:pixelsize=11", "Plus Jakarta Sans:pixelsize=13"})
                check(request, outcome(ours, request), outcome(reference, request));
            FcConfigDestroy(reference);
            std::fflush(stderr);
            std::_Exit(failures == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
