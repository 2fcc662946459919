#include "platform/connection/connlib.h"
