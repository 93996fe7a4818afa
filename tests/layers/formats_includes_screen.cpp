// Must not compile: formats/ sits below screen/ and does not link it.
#include "screen/text_ops.h"
