#include "app/ToolWindows.h"
#include "app/FrameEditor.h"
#include "app/TForm1.h"
#include "app/TForm10.h"
#include "app/TForm11.h"
#include "app/TForm12.h"
#include "app/TForm13.h"
#include "app/TForm14.h"
#include "app/TForm2.h"
#include "app/TForm4.h"
#include "app/TfrmScreenCapture.h"

void createToolWindows(TForm1& form1)
{
    form1.registerToolWindow(QStringLiteral("TForm2"), new TForm2(form1));
    form1.registerToolWindow(QStringLiteral("TForm4"), new TForm4(form1));
    form1.registerToolWindow(QStringLiteral("TForm10"), new TForm10(form1));
    form1.registerToolWindow(QStringLiteral("TForm11"), new TForm11(form1));
    form1.registerToolWindow(QStringLiteral("TfrmScreenCapture"), new TfrmScreenCapture(form1));
    form1.registerToolWindow(QStringLiteral("TForm14"), new TForm14(form1));
    form1.registerToolWindow(QStringLiteral("TForm12"), new TForm12(form1));
    form1.registerToolWindow(QStringLiteral("TForm13"), new TForm13(form1));
    new FrameEditor(form1);  // registers TForm5 … TForm9
}
