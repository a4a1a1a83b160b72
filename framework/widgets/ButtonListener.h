// The button listener lives with the application (which is one); widgets include it from here too.
#pragma once

#include "framework/app/ButtonListener.h"
