#pragma once
// Creates the tool windows once at start and registers them with the main
// window under their class names.
class FrameEditor;
class MainWindow;
class VideoWindow;
class NewProjectDialog;
class ImportDialog;

void createToolWindows(MainWindow& form1);

// The video window, given what it needs of the main window.
VideoWindow* newVideoWindow(MainWindow& form1);
// The frame editor with its dialogs registered and the edit page's buttons connected.
FrameEditor* newFrameEditor(MainWindow& form1);
// The new-project dialog, building its project in the main window.
NewProjectDialog* newNewProjectDialog(MainWindow& form1);
// The import dialog, replacing the main window's project on success.
ImportDialog* newImportDialog(MainWindow& form1);
