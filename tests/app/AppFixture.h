#pragma once
// A main window started on a private copy of the shipped data files, with
// message boxes recorded instead of shown.
#include "app/RecentFiles.h"
#include "app/MainWindow.h"
#include "app/NewProjectDialog.h"
#include "app/ImportDialog.h"
#include "app/ToolWindows.h"
#include "layout/LayoutEngine.h"
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

struct MessageRecord {
    QString caption, text;
    bool operator==(const MessageRecord&) const = default;
};

inline void PrintTo(const MessageRecord& m, std::ostream* os)
{
    *os << '{' << m.caption.toStdString() << ", " << m.text.toStdString() << '}';
}

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QDir data(QStringLiteral(TAVRINO_DATA_DIR));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("cur")));
        for (const char* f : {"config.ini", "lang.ini", "cur/12.cur", "cur/sadd.cur", "cur/Morvex.bmp"})
            ASSERT_TRUE(QFile::copy(data.filePath(QLatin1String(f)), path(QLatin1String(f)))) << f;
        QFile::setPermissions(path(QStringLiteral("config.ini")), QFile::ReadOwner | QFile::WriteOwner);
        // Recent projects and the window layout of an earlier test do not carry over.
        userSettings()->clear();
    }

    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }

    void setConfigLanguage(const QString& languageCode)
    {
        QSettings ini(path(QStringLiteral("config.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("language/lang"), languageCode);
    }

    QString configLanguage() const
    {
        return QSettings(path(QStringLiteral("config.ini")), QSettings::IniFormat).value(QStringLiteral("language/lang")).toString();
    }

    MainWindow& start()
    {
        form = std::make_unique<MainWindow>(AppPaths::inFolder(dir.path()));
        form->messageBox = [this](const QString& c, const QString& t) { boxes.push_back({c, t}); };
        return *form;
    }

    template <typename T>
    T* find(const QString& name) const
    {
        T* w = form->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }

    // A blank grid of h x w cells, as a new project leaves it.
    void makeGrid(int h, int w)
    {
        form->project.grid.rows = h;
        form->project.grid.columns = w;
        CanvasGeometry& c = form->view.canvas;
        c.rows = h;
        c.columns = w;
        form->project.engine->setLayoutGeometry(c);
        form->project.engine->buildGrid(c);
    }

    QTemporaryDir dir;
    std::unique_ptr<MainWindow> form;
    std::vector<MessageRecord> boxes;
};

// A window whose view reads its shaders from the working directory: the test
// folder, with vert.ocx and frag.ocx copied in.
class ViewAppFixture : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        for (const char* name : {"vert.ocx", "frag.ocx"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(TAVRINO_DATA_DIR "/") + QLatin1String(name), path(QLatin1String(name))));
        m_oldCwd = QDir::currentPath();
        QDir::setCurrent(dir.path());
    }
    void TearDown() override
    {
        form.reset();
        QDir::setCurrent(m_oldCwd);
    }

    // The program as started and shown, its tool windows made, the dialogs
    // listing the shipped chip catalogue.
    MainWindow& startShown()
    {
        MainWindow& f = start();
        createToolWindows(f);
        qobject_cast<NewProjectDialog*>(f.toolWindow(QStringLiteral("TForm2")))->catalogueFile = QStringLiteral(TAVRINO_DATA_DIR "/Con_icType.dll");
        qobject_cast<ImportDialog*>(f.toolWindow(QStringLiteral("TForm4")))->catalogueFile = QStringLiteral(TAVRINO_DATA_DIR "/Con_icType.dll");
        f.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
        return f;
    }

private:
    QString m_oldCwd;
};
