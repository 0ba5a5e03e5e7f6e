// Damaged drawings: a valid drawing cut, flipped and shuffled at random must
// give a layout or a typed error, never a crash, a hang or another exception.
#include "dxf_util.h"
#include "model/errors.h"
#include <gtest/gtest.h>
#include <random>

using namespace dxft;

TEST(DxfMutations, OnlyTypedErrors)
{
    Drawing d;
    d.chain({-1.5, 2.5}, "P1", {{0, 2}, {1, 2}, {2, 2}}).chain({-1.5, 0.5}, "C1P2", {{0, 0}, {1, 0}});
    d.text(3, 3, "Cable plan").circle(4, 1);
    const QByteArray base = d.file();
    const QList<QByteArray> lines = base.split('\n');
    std::mt19937 rng(12345);
    int accepted = 0, refused = 0;
    for (int k = 0; k < 3000; ++k) {
        QByteArray m;
        switch (k % 4) {
        case 0:  // cut anywhere
            m = base.left(qsizetype(rng() % uint32_t(base.size())));
            break;
        case 1: {  // flip bytes
            m = base;
            for (int i = 0; i < 1 + int(rng() % 4); ++i)
                m[qsizetype(rng() % uint32_t(m.size()))] = char(rng());
            break;
        }
        case 2: {  // drop, repeat or swap lines
            QList<QByteArray> l = lines;
            const qsizetype a = qsizetype(rng() % uint32_t(l.size())), b = qsizetype(rng() % uint32_t(l.size()));
            if (rng() % 3 == 0)
                l.removeAt(a);
            else if (rng() % 2)
                l.insert(a, l[b]);
            else
                l.swapItemsAt(a, b);
            m = l.join('\n');
            break;
        }
        default: {  // a value replaced by an extreme one
            QList<QByteArray> l = lines;
            static const char* const values[] = {"1e308", "-1e13", "nan", "inf", "", "99999999999", "0.0000001",
                                                 "P0",    "C9999P1", "  0", " 10", "ENTITIES", "-0"};
            l[qsizetype(rng() % uint32_t(l.size()))] = values[rng() % 13];
            m = l.join('\n');
            break;
        }
        }
        try {
            ImportResult r = import_bytes(m, choice(3, 2 + int(rng() % 3), rng() % 2));
            ++accepted;
        } catch (const TavrinoError&) {
            ++refused;
        }
    }
    EXPECT_GT(accepted, 100);
    EXPECT_GT(refused, 100);
}
