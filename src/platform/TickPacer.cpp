#include "platform/TickPacer.h"
