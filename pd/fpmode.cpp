#include "pd/fpmode.h"

void fpmode_set() { _mm_setcsr(_mm_getcsr() | fpmode_block_bits); }
