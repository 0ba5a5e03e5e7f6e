#pragma once
// The base of the document's commands (ProjectEdits.cpp, ProjectFrameEdits.cpp).
#include "document/Project.h"
#include <QUndoCommand>

// Base of every command: applies itself to the project and reports what it
// holds. Commands are pushed after the edit ran, so the first redo() that
// QUndoStack::push makes is skipped.
class ProjectCommand : public QUndoCommand {
public:
    ProjectCommand(Project& p, const QString& name, uint32_t changes)
        : QUndoCommand(name), m_p(p), m_changes(changes)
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
        if (m_done) {
            m_done = false;
            return;
        }
        if (!m_dropped)
            apply(true);
        m_p.notify(m_changes);
    }
    virtual size_t bytes() const = 0;
    // Over the history budget: the command lets go of what it holds and can
    // no longer be undone (the project keeps it below the floor).
    void drop()
    {
        release();
        m_dropped = true;
    }

protected:
    virtual void apply(bool forward) = 0;
    virtual void release() = 0;
    bool dropped() const { return m_dropped; }
    Project& m_p;

private:
    uint32_t m_changes;
    bool m_done = true;
    bool m_dropped = false;
};
