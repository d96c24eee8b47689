// runtime.cpp -- placeholder.
#include "num.h"
