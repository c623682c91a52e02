// Atlases: small images packed onto large page bitmaps.
#include "q7f/atlas.h"

void q7f_unload_atlases() {}
void q7f_rebuild_atlases() {}
