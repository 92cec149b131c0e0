#pragma once
// The font configuration the console draws with, loaded before anything asks for a font.

class FontconfigStart {
public:
    FontconfigStart() = delete;

    // Reads the system's font configuration and makes it the current one, as the font library's
    // own start does, but without also reading the descriptions of every configuration file that is
    // available and not enabled: only tools that list those read them, and they were a third of
    // the font work of the console's start. Where the configuration cannot be read or names no
    // cache folder, the library's own start runs instead (it has the fallbacks for those). Call
    // once, first thing, before the application object.
    static void load();
};
