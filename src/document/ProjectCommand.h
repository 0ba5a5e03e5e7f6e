#pragma once
// The base of the document's commands (ProjectEdits.cpp, ProjectFrameEdits.cpp).
#include "document/Project.h"
#include <QUndoCommand>

// The commands that join the one before them (QUndoCommand::id()); every
// other command is a step of its own.
enum class MergeId : int {
    None = -1,
    OutputSettings = 1,  // a slider drag: one step keeps the settings before it
    FrameSeries = 2,     // the appends of one capture, tick by tick
};

// Base of every command. An edit is its command's redo(): Project::push
// hands the command to the history, whose push() runs that first redo().
// Undo and redo then apply the command to the project. Only a change that
// happens live before its command can exist (a canvas gesture from press to
// release, a generator run, frames a capture tool wrote) is recorded as
// AlreadyApplied: that command's first redo() leaves the project alone.
class ProjectCommand : public QUndoCommand {
public:
    enum class Start { Apply, AlreadyApplied };
    ProjectCommand(Project& p, const QString& name, uint32_t changes, Start start = Start::Apply)
        : QUndoCommand(name), m_p(p), m_changes(changes), m_alreadyApplied(start == Start::AlreadyApplied)
    {
    }
    void undo() override
    {
        if (!m_dropped)
            apply(false);
        m_p.notify(m_changes);
    }
    void redo() override
    {
        if (m_alreadyApplied) {
            m_alreadyApplied = false;
            return;
        }
        if (!m_dropped)
            apply(true);
        m_p.notify(m_changes);
    }
    int id() const override { return int(mergeId()); }
    virtual size_t bytes() const = 0;
    // Over the history budget: the command lets go of what it holds and can
    // no longer be undone (the project keeps it below the floor).
    void drop()
    {
        release();
        m_dropped = true;
    }

protected:
    virtual MergeId mergeId() const { return MergeId::None; }
    virtual void apply(bool forward) = 0;
    virtual void release() = 0;
    bool dropped() const { return m_dropped; }
    Project& m_p;

private:
    uint32_t m_changes;
    bool m_alreadyApplied;
    bool m_dropped = false;
};
