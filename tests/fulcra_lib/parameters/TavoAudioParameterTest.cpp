#include <gtest/gtest.h>
#include <fulcra_lib/fulcra_lib.h>

TEST (TavoAudioParameter, Placeholder)
{
    fulcra::MixParameter p ("mix", "Dry/Wet", 1.0f, 1.0f, 0.001f);
    EXPECT_EQ (p.getText (0.0f, 10), "0/100");
}
