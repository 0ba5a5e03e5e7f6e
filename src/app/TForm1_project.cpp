// Project file: writing and reading ".mvx" projects.
#include "app/TForm1.h"

bool TForm1::savePrj()
{
    return false;
}

bool TForm1::open()
{
    return false;
}
