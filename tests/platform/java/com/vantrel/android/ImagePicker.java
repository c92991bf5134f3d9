package com.vantrel.android;

import java.io.File;

public final class ImagePicker {
    public static void pickFromCamera(int pickSize, int scaleSize, ImagePickListener listener) {
        // A second shot on the same request answers again, with texts this time.
        new Thread(() -> {
            listener.onPick(new File("camera", pickSize + "x" + scaleSize), null);
            listener.onPick("camera/again", "camera/again-small");
        }).start();
    }
}
