// A shared library that is no plugin: it exports none of the plugin functions.
extern "C" __attribute__((visibility("default"))) int TarvoNotAPlugin() { return 0; }
