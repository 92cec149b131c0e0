#include "provider/report_provider.h"
