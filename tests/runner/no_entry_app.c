/* A library that loads but does not carry the application's entry. */
int tavio_something_else(void) { return 1; }
