#include "rooms_fixture.h"
