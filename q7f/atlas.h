// Atlases: small images packed onto large page bitmaps.
#pragma once

void q7f_unload_atlases();
void q7f_rebuild_atlases();
