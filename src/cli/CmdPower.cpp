// tavrino-cli info --power: current and power per port.
#include "cli/CliCommon.h"
#include "commission/PowerEstimate.h"
#include <cmath>

namespace cli {

namespace {

// Values are shown to one decimal: anything smaller would print as 0.0 (and
// 1e-320 is no current).
double positive(const CliArgs& a, const char* name, double def, double min, double max)
{
    // A missing option returns def without any range check, so defaults must lie within the range
    // themselves.
    const QString key = QLatin1String(name);
    if (!a.has(key))
        return def;
    const QString text = a.text(key);
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < min || v > max)
        throw UsageError(QStringLiteral("--%1: \"%2\" is not a number from %3 to %4").arg(key, text).arg(min).arg(max));
    return v;
}

// The 'f' format never switches to an exponent, so large and small values print alike.
QString fixed(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

}  // namespace

// Reached through "info" with --power, so the usage error speaks of info and the positional words
// are "info" and the project file.
int cmdPower(const CliArgs& a, QTextStream& out, QTextStream& err)
{
    a.allowOnly({"power", "ma", "volts"});
    if (a.positional().size() != 2)
        throw UsageError(QStringLiteral("info takes one project file"));
    // Both values are checked before the project is opened. Left out, they are 20 mA per channel
    // and 5 V.
    const double mA = positive(a, "ma", 20.0, 0.1, 1000.0);
    const double volts = positive(a, "volts", 5.0, 0.1, 1000.0);
    auto p = load(a.positional()[1], err);
    // Zero channels marks a lamp type the estimate does not know, so it is refused before per_port
    // is asked.
    if (power::channels_of(p->controllerType.lampType) == 0)
        throw TavrinoError(QStringLiteral("%1: unknown lamp type %2").arg(a.positional()[1]).arg(p->controllerType.lampType));
    const std::vector<power::PortPower> ports = power::per_port(*p, mA, volts);
    out << "power: " << fixed(mA, 1) << " mA per channel at full value, " << fixed(volts, 1) << " V" << Qt::endl;
    for (const power::PortPower& pp : ports) {
        out << "controller " << pp.controller << " port " << pp.port << ": "
            << plural(qint64(pp.points), "point", "points") << ", full white " << fixed(pp.fullWhite_mA, 1) << " mA ("
            << fixed(pp.fullWhite_W, 2) << " W), peak " << fixed(pp.peak_mA, 1) << " mA (" << fixed(pp.peak_W, 2)
            << " W)";
        // A negative peakFrame means there is no frame to point to; the scene is then left out as
        // well.
        if (pp.peakFrame >= 0)
            out << " in scene " << pp.peakScene << " frame " << pp.peakFrame;
        out << Qt::endl;
    }
    return 0;
}

}  // namespace cli
