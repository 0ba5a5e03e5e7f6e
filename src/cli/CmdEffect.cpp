#include "cli/CliCommon.h"

namespace cli {

// Placeholder until the command is written.
int cmdEffect(const CliArgs&, QTextStream&, QTextStream&)
{
    throw TavrinoError(QStringLiteral("this command is not available yet"));
}

}  // namespace cli
