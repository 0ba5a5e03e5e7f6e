#pragma once
// Creates the tool windows once at start and registers them with the main
// window under their class names.
class TForm1;

void createToolWindows(TForm1& form1);
