/* keeps every library non-empty while its folder fills */
int vm_sdl_stub_symbol_unused(void) { return 0; }
