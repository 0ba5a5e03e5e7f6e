#include "app/ToolWindows.h"
#include "app/FrameEditor.h"
#include "app/TForm1.h"
#include "app/TForm10.h"
#include "app/TForm11.h"
#include "app/TForm2.h"

void createToolWindows(TForm1& form1)
{
    form1.registerToolWindow(QStringLiteral("TForm2"), new TForm2(form1));
    form1.registerToolWindow(QStringLiteral("TForm10"), new TForm10(form1));
    form1.registerToolWindow(QStringLiteral("TForm11"), new TForm11(form1));
    new FrameEditor(form1);  // registers TForm5 … TForm9
}
