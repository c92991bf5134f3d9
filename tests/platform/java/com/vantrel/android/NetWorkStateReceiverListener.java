package com.vantrel.android;

public interface NetWorkStateReceiverListener {
    void onComplete(int state, String message);
}
