package com.corvane.voralis.kelo;

/** Thrown by a service callback for a failure the service recovers from. */
public class FailureException extends KeloException {
    private static final long serialVersionUID = 1L;

    // The class name is the type, as for the C++ API's FailureException: a client of
    // any language reads it with the service's code and text.
    public FailureException(String message) {
        super(message, 0, "FailureException");
    }

    public FailureException(String message, int errorCode) {
        super(message, errorCode, "FailureException");
    }
}
