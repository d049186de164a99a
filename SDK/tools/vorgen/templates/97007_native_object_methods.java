
    //=============================================
    //.Native Object Serialization.
    //=============================================
    private void serializeObject(Object value, OutputStream ostream) throws KeloException
    {
        try
        {
            ByteArrayOutputStream bytes = new ByteArrayOutputStream();
            ObjectOutput out = new ObjectOutputStream(bytes);
            out.writeObject(value);
            out.close();
            ostream.writeBytes(bytes.toByteArray());
        }
        catch (IOException e)
        {
            throw new FatalException("The object could not be serialized: " + e.getMessage());
        }
    }

    private Object deserializeObject(InputStream istream) throws KeloException
    {
        try
        {
            ObjectInput in = new ObjectInputStream(new ByteArrayInputStream(istream.readBytes()));
            Object value = in.readObject();
            in.close();
            return value;
        }
        catch (IOException e)
        {
            throw new FatalException("The object could not be deserialized: " + e.getMessage());
        }
        catch (ClassNotFoundException e)
        {
            throw new FatalException("The object could not be deserialized: " + e.getMessage());
        }
    }
