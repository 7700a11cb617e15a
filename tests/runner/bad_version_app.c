/* A library with the entry but a table of another interface version. */
#include "channel/embed_abi.h"

static const tavio_embed_v1_table table = {99u, sizeof(tavio_embed_v1_table)};

__attribute__((visibility("default"))) const tavio_embed_v1_table* tavio_embed_v1(void) { return &table; }
