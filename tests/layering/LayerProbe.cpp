// Compiled against one library's include paths with one header of another: the layering test
// expects it to fail wherever that library may not see the header.
#include QV_PROBE_HEADER

int qvLayerProbe();
int qvLayerProbe()
{
    return 0;
}
