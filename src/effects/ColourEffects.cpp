#include "effects/ColourEffects.h"
#include "model/errors.h"

namespace effects {

// Bodies still being written.
Ramps tiaose_s(int) { throw TavrinoError(QStringLiteral("not available yet")); }
Ramps tiaose_f(int) { throw TavrinoError(QStringLiteral("not available yet")); }
ColourList gradient(t_color, t_color, int) { throw TavrinoError(QStringLiteral("not available yet")); }
t_color custom_colour(int, int, int, t_color, uint8_t) { return {}; }
void ColourEditor::N1() {}
void ColourEditor::N2(int) {}
void ColourEditor::N3(int) {}
int ColourEditor::selected_column() const { return 0; }
ColourEditor::Added ColourEditor::add_single_ramp(const Ramps&, int, uint8_t) { return Added::Ok; }
void ColourEditor::add_full_ramp(const Ramps&, int) {}
void ColourEditor::add_gradient(t_color, t_color, int) {}
void ColourEditor::add_custom(t_color, int) {}
void ColourEditor::insert_colours(const ColourList&) {}
void ColourEditor::delete_columns(int, int, bool) {}
void ColourEditor::clear(bool) {}
void ColourEditor::resize_canvas(int, int) {}
void ColourEditor::prepare_insert() {}
ColourList read_cli(const QByteArray&, const QString&) { throw TavrinoError(QStringLiteral("not available yet")); }
QByteArray cli_bytes(const ColourList&) { return {}; }
QByteArray txt_bytes(const ColourList&) { return {}; }
ColourList load_cli(const QString&) { throw TavrinoError(QStringLiteral("not available yet")); }
void save_cli(const QString&, const ColourList&) {}
bool save_txt(const QString&, const ColourList&) { return false; }
SaveKind save_kind(const QString&) { return SaveKind::None; }
int lmove(Project&, Frame&, const ColourList&, int) { return 0; }
int rmove(Project&, Frame&, const ColourList&, int) { return 0; }
int umove(Project&, Frame&, const ColourList&, int) { return 0; }
int dmove(Project&, Frame&, const ColourList&, int) { return 0; }
int zt(Project&, Frame&, const ColourList&, int) { return 0; }
int run_generator(Generator, Project&, Frame&, const ColourList&, int) { return 0; }
void publish_frame_count(Project&) {}

}  // namespace effects
