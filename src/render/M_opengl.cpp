#include "render/M_opengl.h"
