#pragma once
// Creates the tool windows once at start and registers them with the main
// window under their class names.
class MainWindow;

void createToolWindows(MainWindow& form1);
