#include "platform/rights/rights.h"
