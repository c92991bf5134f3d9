#include "ui/text/text.h"
