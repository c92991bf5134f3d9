package com.vantrel.android;

public interface AudioPlayerListener {
    void onComplete();
}
