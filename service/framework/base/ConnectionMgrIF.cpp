#include "service/framework/base/ConnectionMgrIF.h"
