package com.vantrel.android;

public interface AudioRecorderListener {
    void onComplete(boolean status, int error, String msg);
}
