/*
 * Wraps OpenGL shader and program objects in two abstract bases, each with one GLSL
 * implementation. A stage holds source text and a handle. A program keeps pointers to its attached
 * stages and sets uniforms by name. OpenGL dictates the order: stages are compiled, attached and
 * linked into a program, and plain uniform calls then act on the program in use. A current context
 * is needed for every one of those GL calls, including deletion, so these objects have to be
 * destroyed before their context goes.
 */
#pragma once
// Shader and program objects over the current OpenGL context. The view builds
// one program from "vert.ocx" and "frag.ocx" and keeps it in use.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

using GLhandle = unsigned int;

class ShaderStage {
public:
    // Virtual so that deleting a stage through a base pointer, the type the program's list holds,
    // runs the derived destructor.
    virtual ~ShaderStage() = default;
    virtual void Compile() = 0;
    virtual void Enable() = 0;
    virtual void Disable() = 0;
    virtual QString Log() = 0;

    // Zero means no object yet, as OpenGL never hands out 0 as a shader or program name.
    GLhandle FShaderObject = 0;
    QStringList FShaderSource;
    QByteArray FShaderText;
    int FShaderLength = 0;
    unsigned FShaderType = 0;
};

class ShaderProgramBase {
public:
    ShaderProgramBase() = default;
    virtual ~ShaderProgramBase() = default;
    virtual void Attach(ShaderStage* shader);
    // The default does nothing and leaves FShaders and FNumShaders as they were; a program that
    // supports detaching must override it.
    virtual void Detach(ShaderStage*) {}
    virtual void Link() = 0;
    virtual void Enable() = 0;
    virtual void Disable() = 0;
    virtual QString Log() = 0;
    virtual void SetI(const QString& name, int v) = 0;
    virtual void SetF(const QString& name, float v) = 0;
    virtual void Set2I(const QString& name, int a, int b) = 0;
    virtual void Set2F(const QString& name, float a, float b) = 0;
    virtual void Set3I(const QString& name, int a, int b, int c) = 0;
    virtual void Set3F(const QString& name, float a, float b, float c) = 0;
    virtual void Set4I(const QString& name, int a, int b, int c, int d) = 0;
    virtual void Set4F(const QString& name, float a, float b, float c, float d) = 0;
    virtual void Set3Iv(const QString& name, const int* v) = 0;
    virtual void Set3Fv(const QString& name, const float* v) = 0;
    virtual void SetMatrix(const QString& name, const float* m4x4) = 0;

    GLhandle FProgramObject = 0;
    // Raw pointers: the defaulted base destructor frees the list but not the stages, so an
    // attached stage must outlive every use made of it through here.
    std::vector<ShaderStage*> FShaders;
    int FNumShaders = 0;
};

class GlslShader : public ShaderStage {
public:
    GlslShader() = default;
    GlslShader(const QString& name, unsigned kind);
    ~GlslShader() override;
    // A copy would carry the same GL handle, leaving two objects responsible for one shader.
    GlslShader(const GlslShader&) = delete;
    GlslShader& operator=(const GlslShader&) = delete;

    void LoadFromFile(const QString& name, unsigned kind);
    // A failed compile is written to standard error with the info log.
    void Compile() override;
    // Empty because OpenGL has no call to use a lone shader; a stage takes effect through the
    // program it is linked into.
    void Enable() override {}
    void Disable() override {}
    QString Log() override { return GetInfoLog(); }
    QString GetInfoLog();

    bool compiled() const { return m_compiled; }
    const QString& fileName() const { return m_fileName; }

private:
    QString m_fileName;
    bool m_compiled = false;
    bool m_attached = false;
    // Lets the program read and update the private compiled and attached flags without public
    // setters.
    friend class GlslProgram;
};

class GlslProgram : public ShaderProgramBase {
public:
    GlslProgram();
    ~GlslProgram() override;
    GlslProgram(const GlslProgram&) = delete;
    GlslProgram& operator=(const GlslProgram&) = delete;

    void Attach(ShaderStage* shader) override;
    void Detach(ShaderStage* shader) override;
    // A failed link is written to standard error with the info log.
    void Link() override;
    void Enable() override;
    void Disable() override;
    QString Log() override { return GetInfoLog(); }
    QString GetInfoLog();
    void AttribLocation(const QString& name, int index);
    int GetAttribLocation(const QString& name);
    void SetI(const QString& name, int v) override;
    void SetF(const QString& name, float v) override;
    void Set2I(const QString& name, int a, int b) override;
    void Set2F(const QString& name, float a, float b) override;
    void Set3I(const QString& name, int a, int b, int c) override;
    void Set3F(const QString& name, float a, float b, float c) override;
    void Set4I(const QString& name, int a, int b, int c, int d) override;
    void Set4F(const QString& name, float a, float b, float c, float d) override;
    void Set3Iv(const QString& name, const int* v) override;
    void Set3Fv(const QString& name, const float* v) override;
    void SetMatrix(const QString& name, const float* m4x4) override;

    bool linked() const { return m_linked; }

private:
    // The result is signed because OpenGL reports a name that is not an active uniform as -1, a
    // location glUniform calls silently ignore.
    int uniform(const QString& name);
    bool m_linked = false;
};
