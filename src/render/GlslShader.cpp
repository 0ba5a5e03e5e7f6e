/*
 * Loads shader sources from disk, compiles them, links them into a program and sets its uniforms,
 * all through the OpenGL context that is current at the time of the call. A shader must be loaded
 * before it is attached, because attaching compiles it and hands its OpenGL object over to the
 * program. Attribute locations are bound before linking, while uniforms can be set only after a
 * successful link. Failures to load, compile or link are logged as warnings and leave the object
 * or its flag unset, and later calls then return early rather than throw.
 */
#include "render/GlslShader.h"
#include "model/Settings.h"
#include <QFile>
#include <QFileInfo>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QStringDecoder>

namespace {

// Null when no context is current on this thread, so callers test the result before using it.
QOpenGLFunctions* gl()
{
    QOpenGLContext* c = QOpenGLContext::currentContext();
    return c ? c->functions() : nullptr;
}

// Text of a shader file: a byte-order mark decides the encoding, otherwise the
// bytes are one-byte characters as they stand.
QString decode(const QByteArray& bytes)
{
    if (auto enc = QStringConverter::encodingForData(bytes)) {
        QStringDecoder dec(*enc);
        QString s = dec(bytes);
        // A mark left in the text would otherwise become the first character of the shader source.
        if (s.startsWith(QChar(0xFEFF)))
            s.remove(0, 1);
        return s;
    }
    return QString::fromLatin1(bytes);
}

} // namespace

// Compiles at once, so a shader must already be loaded when it gets here. It is recorded in
// FShaders even if compiling fails.
void ShaderProgramBase::Attach(ShaderStage* shader)
{
    FShaders.push_back(shader);
    ++FNumShaders;
    shader->Compile();
}

GlslShader::GlslShader(const QString& name, unsigned kind)
{
    LoadFromFile(name, kind);
}

GlslShader::~GlslShader()
{
    // An attached object was flagged for deletion by the program; only a
    // never-attached one is ours to delete.
    if (FShaderObject && !m_attached)
        if (auto* f = gl())
            f->glDeleteShader(FShaderObject);
}

// The OpenGL object is created only after the file has opened and a context was found, so the
// early returns leave FShaderObject untouched. kind is passed straight to glCreateShader.
void GlslShader::LoadFromFile(const QString& requested, unsigned kind)
{
    // The working directory comes first; an installed program started from
    // elsewhere falls back to its own data folder.
    const QString name = QFileInfo::exists(requested) ? requested : settings::dataFile(requested);
    m_fileName = name;
    QFile file(name);
    if (!file.exists()) {
        qWarning("shader file %s not found (looked in %s)", qPrintable(name),
                 qPrintable(QFileInfo(name).absoluteFilePath()));
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("shader file %s cannot be read: %s", qPrintable(name), qPrintable(file.errorString()));
        return;
    }
    auto* f = gl();
    if (!f) {
        qWarning("shader %s: no current OpenGL context", qPrintable(name));
        return;
    }
    FShaderObject = f->glCreateShader(kind);
    QString text = decode(file.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    FShaderSource = text.split(QLatin1Char('\n'));
    // A final newline makes split yield an empty last entry. Dropping it keeps the line count
    // right: "a\nb\n" becomes a, b and an empty string, and is sent as "a\r\nb\r\n" rather than
    // with an extra blank line.
    if (!FShaderSource.isEmpty() && FShaderSource.last().isEmpty())
        FShaderSource.removeLast();
    FShaderText = (FShaderSource.join(QLatin1String("\r\n")) + QLatin1String("\r\n")).toLatin1();
    FShaderLength = int(FShaderText.size());
    const char* src = FShaderText.constData();
    const GLint len = FShaderLength;
    // The length is passed explicitly, and OpenGL copies the text during this call, so src need
    // not outlive it.
    f->glShaderSource(FShaderObject, 1, &src, &len);
}

void GlslShader::Compile()
{
    // Cleared first, so that each early return below reports the shader as not compiled.
    m_compiled = false;
    auto* f = gl();
    if (!f)
        return;
    if (!FShaderObject) {
        qWarning("shader %s was not loaded, nothing to compile", qPrintable(m_fileName));
        return;
    }
    f->glCompileShader(FShaderObject);
    GLint ok = 0;
    f->glGetShaderiv(FShaderObject, GL_COMPILE_STATUS, &ok);
    m_compiled = ok == GL_TRUE;
    if (!m_compiled)
        qWarning("shader %s failed to compile:\n%s", qPrintable(m_fileName), qPrintable(GetInfoLog()));
}

QString GlslShader::GetInfoLog()
{
    auto* f = gl();
    if (!f || !FShaderObject)
        return {};
    GLint n = 0;
    f->glGetShaderiv(FShaderObject, GL_INFO_LOG_LENGTH, &n);
    // The reported length includes the terminating null, so 1 means an empty log.
    if (n < 2)
        return {};
    QByteArray buf(n, '\0');
    GLsizei got = 0;
    f->glGetShaderInfoLog(FShaderObject, n, &got, buf.data());
    // got leaves out the terminator, which keeps the null byte from ending up in the string.
    return QString::fromLocal8Bit(buf.constData(), got);
}

GlslProgram::GlslProgram()
{
    if (auto* f = gl())
        FProgramObject = f->glCreateProgram();
}

// Needs a current context: without one the delete call is skipped.
GlslProgram::~GlslProgram()
{
    if (FProgramObject)
        if (auto* f = gl())
            f->glDeleteProgram(FProgramObject);
}

// The base class compiles the shader first, then the object is attached and its ownership moves to
// the program. m_attached stops the shader's destructor from deleting the same object again.
void GlslProgram::Attach(ShaderStage* shader)
{
    ShaderProgramBase::Attach(shader);
    auto* f = gl();
    if (!f || !FProgramObject || !shader->FShaderObject)
        return;
    f->glAttachShader(FProgramObject, shader->FShaderObject);
    // The object now lives exactly as long as it stays attached.
    f->glDeleteShader(shader->FShaderObject);
    if (auto* s = dynamic_cast<GlslShader*>(shader))
        s->m_attached = true;
}

// Attach has already flagged the object for deletion, so detaching it from its last program lets
// OpenGL destroy it. The shader cannot simply be attached again afterwards.
void GlslProgram::Detach(ShaderStage* shader)
{
    if (auto* f = gl(); f && FProgramObject && shader->FShaderObject)
        f->glDetachShader(FProgramObject, shader->FShaderObject);
}

// Uses whatever shaders are attached at this moment. A successful link resets uniforms to their
// initial values, so they have to be set again after linking once more.
void GlslProgram::Link()
{
    m_linked = false;
    auto* f = gl();
    if (!f || !FProgramObject)
        return;
    f->glLinkProgram(FProgramObject);
    GLint ok = 0;
    f->glGetProgramiv(FProgramObject, GL_LINK_STATUS, &ok);
    m_linked = ok == GL_TRUE;
    if (!m_linked)
        qWarning("shader program failed to link:\n%s", qPrintable(GetInfoLog()));
}

void GlslProgram::Enable()
{
    if (auto* f = gl())
        f->glUseProgram(FProgramObject);
}

void GlslProgram::Disable()
{
    if (auto* f = gl())
        f->glUseProgram(0);
}

QString GlslProgram::GetInfoLog()
{
    auto* f = gl();
    if (!f || !FProgramObject)
        return {};
    GLint n = 0;
    f->glGetProgramiv(FProgramObject, GL_INFO_LOG_LENGTH, &n);
    if (n < 2)
        return {};
    QByteArray buf(n, '\0');
    GLsizei got = 0;
    f->glGetProgramInfoLog(FProgramObject, n, &got, buf.data());
    return QString::fromLocal8Bit(buf.constData(), got);
}

void GlslProgram::AttribLocation(const QString& name, int index)
{
    if (auto* f = gl(); f && FProgramObject) {
        // Before the first link the program cannot be made current.
        if (m_linked)
            f->glUseProgram(FProgramObject);
        // The binding takes effect at the next link; a program that is already linked keeps its
        // present locations until then.
        f->glBindAttribLocation(FProgramObject, GLuint(index), name.toLatin1().constData());
    }
}

// Gives -1 before a successful link and also for a name that is not an active attribute. As a side
// effect the program stays current.
int GlslProgram::GetAttribLocation(const QString& name)
{
    auto* f = gl();
    if (!f || !FProgramObject || !m_linked)
        return -1;
    f->glUseProgram(FProgramObject);
    return f->glGetAttribLocation(FProgramObject, name.toLatin1().constData());
}

// Besides finding the location, this makes the program current and leaves it so. The setters below
// depend on that, because glUniform calls write to the current program.
int GlslProgram::uniform(const QString& name)
{
    auto* f = gl();
    if (!f || !FProgramObject || !m_linked)
        return -1;
    f->glUseProgram(FProgramObject);
    return f->glGetUniformLocation(FProgramObject, name.toLatin1().constData());
}

// A location of -1 is ignored by OpenGL, so a missing uniform is harmless.
void GlslProgram::SetI(const QString& name, int v)
{
    // A location of zero or more proves that uniform found a context, so gl() needs no second test
    // here. The other setters rely on the same reasoning.
    if (int l = uniform(name); l >= 0)
        gl()->glUniform1i(l, v);
}

void GlslProgram::SetF(const QString& name, float v)
{
    if (int l = uniform(name); l >= 0)
        gl()->glUniform1f(l, v);
}

void GlslProgram::Set2I(const QString& name, int a, int b)
{
    if (int l = uniform(name); l >= 0)
        gl()->glUniform2i(l, a, b);
}

void GlslProgram::Set2F(const QString& name, float a, float b)
{
    if (int l = uniform(name); l >= 0)
        gl()->glUniform2f(l, a, b);
}

void GlslProgram::Set3I(const QString& name, int a, int b, int c)
{
    if (int l = uniform(name); l >= 0)
        gl()->glUniform3i(l, a, b, c);
}

void GlslProgram::Set3F(const QString& name, float a, float b, float c)
{
    if (int l = uniform(name); l >= 0)
        gl()->glUniform3f(l, a, b, c);
}

void GlslProgram::Set4I(const QString& name, int a, int b, int c, int d)
{
    if (int l = uniform(name); l >= 0)
        gl()->glUniform4i(l, a, b, c, d);
}

void GlslProgram::Set4F(const QString& name, float a, float b, float c, float d)
{
    if (int l = uniform(name); l >= 0)
        gl()->glUniform4f(l, a, b, c, d);
}

// The count of 1 means one three-part vector, so v must point to at least three values.
void GlslProgram::Set3Iv(const QString& name, const int* v)
{
    if (int l = uniform(name); l >= 0)
        gl()->glUniform3iv(l, 1, v);
}

void GlslProgram::Set3Fv(const QString& name, const float* v)
{
    if (int l = uniform(name); l >= 0)
        gl()->glUniform3fv(l, 1, v);
}

// GL_TRUE makes OpenGL transpose the input, so m4x4 holds 16 floats row by row. For column
// vectors, a translation sits at indices 3, 7 and 11, not at 12 to 14.
void GlslProgram::SetMatrix(const QString& name, const float* m4x4)
{
    if (int l = uniform(name); l >= 0)
        gl()->glUniformMatrix4fv(l, 1, GL_TRUE, m4x4);
}
