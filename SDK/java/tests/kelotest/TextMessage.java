package kelotest;

import com.corvane.voralis.kelo.KeloException;
import com.corvane.voralis.kelo.KeloInputStream;
import com.corvane.voralis.kelo.KeloOutputStream;
import com.corvane.voralis.kelo.Message;

/** A user message of a number and a text. */
public final class TextMessage extends Message {
    private int number;
    private String text;

    public TextMessage(int number, String text) {
        this.number = number;
        this.text = text;
    }

    @Override
    public void onSerialize(KeloOutputStream stream) throws KeloException {
        stream.writeInt(number);
        stream.writeString(text);
    }

    @Override
    public void onDeserialize(KeloInputStream stream) throws KeloException {
        number = stream.readInt();
        text = stream.readString();
    }

    @Override
    public String toString() {
        return number + ":" + text;
    }
}
