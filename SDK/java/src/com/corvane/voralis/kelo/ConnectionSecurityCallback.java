package com.corvane.voralis.kelo;

/** Supplies a connection's credential items when the security layer asks; null gives an empty item. */
public interface ConnectionSecurityCallback {
    String onGetUsername();

    String onGetPassword();

    String onGetAuthname();

    /** The credential lifetime as decimal text. */
    String onGetTtl();
}
