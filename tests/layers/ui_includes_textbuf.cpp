// Must not compile: the toolkit knows nothing of texts; the editor's views sit above it.
#include "textbuf/text_buffer.h"
