object FuzzForm: TFuzzForm
  object PickChar1: TPickChar
    Hint = <
      item
      end>
  end
end
