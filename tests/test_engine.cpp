#include "TestSupport.h"
TEST (Engine, Placeholder) {}
